/*
 * Gives a child process the C locale directly. Any other locale is compiled with localedef into
 * one temporary folder, which a function-local static object creates on first need and removes
 * when the test program ends. The child is pointed at that folder through LOCPATH, with LC_ALL set
 * to the locale name.
 */
#include "platform/unique_names.h"
#include "user_locale.h"

#include <cstdlib>
#include <filesystem>

namespace brindlemark::testing {

namespace {

namespace fs = std::filesystem;

// Locales compiled for the test program, removed when it ends.
class GeneratedLocales {
  public:
    GeneratedLocales() = default;
    ~GeneratedLocales() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    GeneratedLocales(const GeneratedLocales&) = delete;
    GeneratedLocales& operator=(const GeneratedLocales&) = delete;

    // "de_DE.UTF-8" from the sources of de_DE; false when the machine cannot build it.
    bool generate(const std::string& name) {
        // The part before the first dot names the sources, so "de_DE.UTF-8" gives "de_DE"; a name
        // without a dot is its own source, and the charmap is always UTF-8.
        const std::string source = name.substr(0, name.find('.'));
        if (!fs::exists("/usr/share/i18n/locales/" + source) || !fs::exists("/usr/bin/localedef"))
            return false;
        if (folder_.empty())
            folder_ = platform::createUniqueFolder(fs::temp_directory_path(), "bm-locales-");
        // A locale already built during this run is reused; its LC_NUMERIC file is taken as the
        // sign that it exists.
        if (!fs::exists(folder_ / name / "LC_NUMERIC")) {
            const std::string command = "/usr/bin/localedef -i " + source + " -f UTF-8 '" +
                                        (folder_ / name).string() + "' >/dev/null 2>&1";
            // localedef reports warnings with status 1 and still writes the locale.
            (void)std::system(command.c_str());
        }
        // Success is judged by whether the compiled file exists, not by the command's status.
        return fs::exists(folder_ / name / "LC_NUMERIC");
    }
    const fs::path& folder() const { return folder_; }

  private:
    fs::path folder_;
};

} // namespace

std::optional<std::map<std::string, std::string>>
userLocaleEnvironment(const std::string& localeName) {
    if (localeName == "C") return std::map<std::string, std::string>{{"LC_ALL", "C"}};
    // Static, so locales built on one call stay for later calls and the folder is removed only
    // when the program ends.
    static GeneratedLocales locales;
    if (!locales.generate(localeName)) return std::nullopt;
    return std::map<std::string, std::string>{{"LOCPATH", locales.folder().string()},
                                              {"LC_ALL", localeName}};
}

} // namespace brindlemark::testing
