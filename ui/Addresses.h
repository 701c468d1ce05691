// The web pages and the mail address that the windows open. Each is a
// setting of the settings file; a missing or empty one gives ours.
#pragma once

#include <string>

namespace kestrov {

namespace setting {
inline constexpr char kDownloadPage[] = "KvDownloadPage";
inline constexpr char kSupportPage[] = "KvSupportPage";
inline constexpr char kSupportMail[] = "KvSupportMail";
inline constexpr char kHomePage[] = "KvHomePage";
}  // namespace setting

inline constexpr char kDefaultHomePage[] = "https://kestrov.ostrana.example/";
inline constexpr char kDefaultDownloadPage[] = "https://kestrov.ostrana.example/download.htm";
inline constexpr char kDefaultSupportPage[] = "https://kestrov.ostrana.example/music-converter-support.htm";
inline constexpr char kDefaultSupportMail[] = "support@kestrov.ostrana.example";

std::string DownloadPageAddress();
std::string SupportPageAddress();
std::string SupportMailAddress();
std::string HomePageAddress();

}  // namespace kestrov
