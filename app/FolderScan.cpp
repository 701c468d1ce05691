#include "app/FolderScan.h"

#include "support/Paths.h"
#include "support/SFind.h"

namespace kestrov {

bool ConvertibleTypes::IsConvertibleType(const std::string& extension) const {
    return (wav && EqualsNoCase(extension, ".WAV")) || (mp3 && EqualsNoCase(extension, ".MP3")) ||
           (wma && EqualsNoCase(extension, ".WMA"));
}

void FolderScan::AddFolderFiles(const std::string& folder, bool recursive) const {
    SFind find("*.*", folder);
    while (find.Next()) {
        std::string path = find.FullPath();
        if (find.IsFolder()) {
            if (!recursive) continue;
            AppendBackslash(path);
            if (!skipFolder || !skipFolder(path)) AddFolderFiles(path, recursive);
        } else if (types.IsConvertibleType(PathExtension(path))) {
            if (addFile) addFile(path);
        }
    }
}

}  // namespace kestrov
