#pragma once

// What the fuzz targets share: the input as text, a scratch folder for parsers that read files,
// and a stop that libFuzzer reports as a crash when a property of the parser does not hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property every input must keep; a broken one aborts, which libFuzzer saves as a crash.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The input cut at NUL bytes into `count` parts; missing parts are empty. The last part keeps
// any further NULs, so a file's bytes can still hold them.
inline std::vector<std::string_view> partsOf(std::string_view text, std::size_t count) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const auto end = text.find('\0');
        if (end == std::string_view::npos) break;
        parts.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    parts.push_back(text);
    parts.resize(count);
    return parts;
}

// A private folder for this process, removed when it ends; parsers that take a root directory
// or a file path read what the target writes here.
class ScratchFolder {
public:
    static const std::filesystem::path& path() {
        static ScratchFolder folder;
        return folder.path_;
    }

    // Empties the folder's subfolder `name` and returns it, so no file of a previous input is left.
    static std::filesystem::path freshSubfolder(std::string_view name) {
        auto sub = path() / name;
        std::filesystem::remove_all(sub);
        std::filesystem::create_directories(sub);
        return sub;
    }

private:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pelorix-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::perror("writing a fuzz input file");
        std::abort();
    }
}

}  // namespace pelorix::fuzz
