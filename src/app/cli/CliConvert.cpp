#include <cstdio>

#include "app/cli/CliCommands.h"

namespace orv::cli {

// The conversion run is not wired to the command line yet.
int CliConvert(const QStringList&) {
    std::fputs("orvenda-cli: convert is not available in this build\n", stderr);
    return 1;
}

int CliRead(const QStringList&) {
    std::fputs("orvenda-cli: read is not available in this build\n", stderr);
    return 1;
}

}  // namespace orv::cli
