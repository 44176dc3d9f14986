#include <cstdio>

#include "app/cli/CliCommands.h"

namespace orv::cli {

// The check command is not wired to the command line yet.
int CliValidate(const QStringList&) {
    std::fputs("orvenda-cli: validate is not available in this build\n", stderr);
    return 1;
}

}  // namespace orv::cli
