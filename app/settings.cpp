#include "app/settings.h"

Ending ReadSettings(CountedString& phrase) {
    TextFile file;
    if (Ending e = CheckIoResult(OpenTextForReading(file, Text("yellix.cfg")), CheckSite::SettingsOpen)) {
        return e;
    }
    if (Ending e = CheckIoResult(ReadLine(file, phrase), CheckSite::SettingsRead)) return e;
    return CheckIoResult(CloseFile(file), CheckSite::SettingsClose);
}
