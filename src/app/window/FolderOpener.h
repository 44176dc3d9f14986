#pragma once

class QUrl;

namespace orv {

// Opens a local folder in the desktop's file manager; false when nothing could. Where xdg-open
// is found it is run and given a moment: one that ends at once with a failure found no program
// for folders; one still running has started it. Elsewhere the desktop services open it.
bool OpenFolderInDesktop(const QUrl& url);

}  // namespace orv
