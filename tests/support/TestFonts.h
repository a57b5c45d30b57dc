#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// The view tests lay their text out in a family of their own choosing, never in whatever this
// machine happens to have installed: fontconfig is pointed (FONTCONFIG_FILE) at a folder of the
// test's own that holds only that family's files, with a cache of its own that starts empty. The
// families are the ones desktops really use; where one's package is not installed, the tests
// that depend on the family skip, naming its file.
//   PELORIX_TEST_FONT        the family: DejaVu Sans, Noto Sans, Liberation Sans or Cantarell
//   PELORIX_TEST_TEXT_SCALE  a factor on the application font's size, as a desktop's larger text
//                            setting gives it (1 when unset)
//   PELORIX_TEST_FONT_ROOT   a folder the family's files are looked for under instead of /
//                            (to try a family whose package is not installed)
namespace pelorix::testing {

struct TestFontFamily {
    const char* name;
    std::vector<const char*> files;
};

inline const std::vector<TestFontFamily>& testFontFamilies() {
    static const std::vector<TestFontFamily> families{
        {"DejaVu Sans",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"}},
        {"Noto Sans",
         {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
          "/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf",
          "/usr/share/fonts/truetype/noto/NotoSans-BoldItalic.ttf"}},
        {"Liberation Sans",
         {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
          "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
          "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
          "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"}},
        {"Cantarell",
         {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
          "/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf"}},
    };
    return families;
}

// Monospaced text (addresses, figures) keeps the family every Debian desktop has.
inline const std::vector<const char*>& testMonospaceFiles() {
    static const std::vector<const char*> files{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                                "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"};
    return files;
}

inline std::string environmentOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Writes the fontconfig configuration into `folder` and points FONTCONFIG_FILE at it; must run
// before the application reads its first font. Returns why the chosen family cannot be used
// (a need that scripts/check-skips.py checks), or nothing.
inline std::optional<std::string> useTestFontFamily(const std::filesystem::path& folder) {
    const std::string wanted = environmentOr("PELORIX_TEST_FONT", "DejaVu Sans");
    const std::filesystem::path root = environmentOr("PELORIX_TEST_FONT_ROOT", "/");
    const TestFontFamily* family = nullptr;
    for (const auto& candidate : testFontFamilies()) {
        if (wanted == candidate.name) family = &candidate;
    }
    if (!family) return "the font family '" + wanted + "' is none of the test families";

    const auto files = folder / "files";
    std::filesystem::create_directories(files);
    std::optional<std::string> missing;
    std::vector<const char*> wantedFiles = family->files;
    wantedFiles.insert(wantedFiles.end(), testMonospaceFiles().begin(), testMonospaceFiles().end());
    for (const char* file : wantedFiles) {
        const auto source = root / std::filesystem::path(file).relative_path();
        std::error_code error;
        std::filesystem::create_symlink(source, files / source.filename(), error);
        if (!std::filesystem::exists(source) && !missing) missing = std::string("needs file ") + file;
    }
    const std::string aliases[] = {"sans-serif", "Sans Serif", "Sans", "system-ui", "serif", "Serif"};
    std::ofstream config(folder / "fonts.conf");
    config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
           << "  <dir>" << files.string() << "</dir>\n"
           << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n";
    for (const auto& alias : aliases) {
        config << "  <alias binding=\"same\"><family>" << alias << "</family><prefer><family>" << family->name
               << "</family></prefer></alias>\n";
    }
    config << "  <alias binding=\"same\"><family>monospace</family><prefer><family>DejaVu Sans Mono</family>"
              "</prefer></alias>\n"
           // Rendered as Debian's own configuration renders by default, on every machine alike.
           << "  <match target=\"font\">\n"
           << "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
           << "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
           << "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>\n"
           << "    <edit name=\"autohint\" mode=\"assign\"><bool>false</bool></edit>\n"
           << "    <edit name=\"lcdfilter\" mode=\"assign\"><const>lcddefault</const></edit>\n"
           << "  </match>\n"
           << "</fontconfig>\n";
    config.close();
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    return missing;
}

inline double testTextScale() {
    return std::strtod(environmentOr("PELORIX_TEST_TEXT_SCALE", "1").c_str(), nullptr);
}

}  // namespace pelorix::testing
