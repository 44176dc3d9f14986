#pragma once
#include <functional>

class QUrl;

namespace orv {

// Opens a local folder in the desktop's file manager; false when nothing could start to open
// it. Where xdg-open is found it is started and left to run: when it ends with a failure (it
// found no program for folders) `failed` is called then, on the caller's thread. Elsewhere the
// desktop services open the folder.
bool OpenFolderInDesktop(const QUrl& url, std::function<void()> failed = {});

}  // namespace orv
