#pragma once
// The diagnostics archive of the running profile, as `morvane --diagnostics`
// and the launcher's menu make it: into the home folder.
//
//   std::string error;
//   std::u16string path = WriteDiagnosticsReport(&error);   // "" on failure

#include <string>

namespace app {

std::u16string WriteDiagnosticsReport(std::string* error);

}  // namespace app
