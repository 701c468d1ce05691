/*
 * Looks up each address through ReadSettingText at every call and keeps no copy here, with a
 * built-in default behind each one.
 */
#include "ui/Addresses.h"

#include "app/desktop/SettingsStore.h"

namespace kestrov {
namespace {

// A setting that is present but empty counts as unset, so it cannot switch an address off.
std::string SettingOr(const char* name, const char* fallback) {
    const std::string value = ReadSettingText(name);
    return value.empty() ? std::string(fallback) : value;
}

}  // namespace

std::string DownloadPageAddress() {
    return SettingOr(setting::kDownloadPage, kDefaultDownloadPage);
}
std::string SupportPageAddress() {
    return SettingOr(setting::kSupportPage, kDefaultSupportPage);
}
std::string SupportMailAddress() {
    return SettingOr(setting::kSupportMail, kDefaultSupportMail);
}
std::string HomePageAddress() {
    return SettingOr(setting::kHomePage, kDefaultHomePage);
}

}  // namespace kestrov
