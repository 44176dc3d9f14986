#include "app/ConvertCommand.h"

namespace orv {

// The writer of the XML document is not part of this build yet: the run ends before any file
// is made and says so.
ConvertResult ConvertCommand::Convert(bool) {
    ConvertResult r;
    r.Outcome = ConvertOutcome::coAborted;
    r.ErrorText = QStringLiteral("The XML writer is not available in this build yet.");
    return r;
}

}  // namespace orv
