#include <cstdio>
#include <cstring>

// orvenda-cli: the command-line face of the conversion run.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", ORVENDA_VERSION);
        return 0;
    }
    std::fprintf(stderr, "usage: orvenda-cli --version\n");
    return 2;
}
