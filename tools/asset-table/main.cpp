// Builds the embedded asset table: every file of the chosen folders, compressed with Brotli,
// concatenated into one blob that the generated C++ source pulls in with .incbin, plus an index
// sorted by path. Outputs are rewritten only when they change, so an unchanged front end causes
// no recompilation.
//
//   asset-table --symbol NAME [--namespace NS] --out PREFIX --depfile FILE [--quality Q]
//               [--primary DIR] [--dir DIR]... [--file URLPATH=FILE]...
//
// When --primary names an existing folder it alone is used (with the --file extras); otherwise
// the --dir folders are merged in order (a later folder wins on equal paths).
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Input {
  std::string url_path;
  fs::path file;
  std::string raw;
  std::string packed;
};

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return static_cast<bool>(in) || in.eof();
}

// Writes only when the content differs, keeping the old timestamp otherwise.
bool write_if_changed(const fs::path& p, const std::string& content) {
  std::string old;
  if (fs::exists(p) && read_file(p, old) && old == content) return true;
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  return !ec;
}

std::string depfile_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool is_identifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

int fail(const std::string& msg) {
  std::cerr << "asset-table: " << msg << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string symbol, out_prefix, depfile, name_space;
  int quality = 11;
  std::string primary;
  std::vector<std::string> dirs;
  std::vector<std::pair<std::string, std::string>> extras;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--symbol") symbol = next();
    else if (a == "--out") out_prefix = next();
    else if (a == "--namespace") name_space = next();
    else if (a == "--depfile") depfile = next();
    else if (a == "--quality") quality = std::atoi(next().c_str());
    else if (a == "--primary") primary = next();
    else if (a == "--dir") dirs.push_back(next());
    else if (a == "--file") {
      std::string v = next();
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0 || v[0] != '/') return fail("--file wants /URLPATH=FILE");
      extras.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else {
      return fail("unknown argument " + a);
    }
  }
  if (!is_identifier(symbol) || out_prefix.empty() || depfile.empty())
    return fail("usage: --symbol NAME --out PREFIX --depfile FILE [--quality Q] [--primary DIR] [--dir DIR]... [--file /PATH=FILE]...");
  if (quality < 0 || quality > 11) return fail("quality must be 0..11");

  std::vector<std::string> watched;  // folders whose appearance or listing changes matter
  std::vector<std::string> roots;
  if (!primary.empty()) {
    if (fs::is_directory(primary)) {
      roots.push_back(primary);
      watched.push_back(primary);
    } else {
      watched.push_back(fs::path(primary).parent_path().string());  // to notice it appear
    }
  }
  if (roots.empty()) {
    for (const auto& d : dirs) {
      watched.push_back(fs::path(d).parent_path().string());
      if (fs::is_directory(d)) {
        roots.push_back(d);
        watched.push_back(d);
      }
    }
  }

  std::map<std::string, fs::path> chosen;
  for (const auto& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory()) {
        watched.push_back(it->path().string());
        continue;
      }
      if (!it->is_regular_file()) continue;
      std::string rel = fs::relative(it->path(), root).generic_string();
      chosen["/" + rel] = it->path();
    }
    if (ec) return fail("cannot list " + root + ": " + ec.message());
  }
  for (const auto& [url, file] : extras) chosen[url] = file;

  std::vector<Input> inputs;
  for (const auto& [url, file] : chosen) inputs.push_back(Input{url, file, {}, {}});
  for (auto& in : inputs) {
    if (!read_file(in.file, in.raw)) return fail("cannot read " + in.file.string());
    if (in.raw.size() > 0xffffffffu) return fail(in.file.string() + " is too large");
  }

  // Compression dominates the run time; spread it over a few threads.
  std::atomic<std::size_t> next_index{0};
  std::atomic<bool> failed{false};
  unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next_index++) < inputs.size();) {
        Input& in = inputs[i];
        std::size_t cap = BrotliEncoderMaxCompressedSize(in.raw.size());
        if (cap == 0) cap = in.raw.size() + 1024;
        in.packed.resize(cap);
        std::size_t size = cap;
        if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.raw.size(),
                                   reinterpret_cast<const uint8_t*>(in.raw.data()), &size,
                                   reinterpret_cast<uint8_t*>(in.packed.data()))) {
          failed = true;
          return;
        }
        in.packed.resize(size);
      }
    });
  }
  for (auto& t : pool) t.join();
  if (failed) return fail("brotli compression failed");

  std::string blob;
  std::ostringstream index;
  for (const auto& in : inputs) {
    if (blob.size() + in.packed.size() > 0xffffffffu) return fail("asset blob exceeds 4 GiB");
    index << "  {" << c_string(in.url_path) << ", " << blob.size() << "u, " << in.packed.size() << "u, "
          << in.raw.size() << "u},\n";
    blob += in.packed;
  }
  if (blob.empty()) blob.push_back('\0');  // .incbin of an empty file leaves the symbol dangling

  fs::path blob_path = fs::absolute(out_prefix + ".bin");
  std::ostringstream cpp;
  cpp << "// Generated by tools/asset-table; do not edit.\n"
      << "#include \"platform/assets.hpp\"\n\n"
      << "__asm__(\".section .rodata\\n\"\n"
      << "        \".balign 16\\n\"\n"
      << "        \"ostrane_blob_" << symbol << ":\\n\"\n"
      << "        \".incbin \\\"" << blob_path.string() << "\\\"\\n\"\n"
      << "        \".previous\\n\");\n"
      << "extern \"C\" const unsigned char ostrane_blob_" << symbol << "[] __asm__(\"ostrane_blob_" << symbol
      << "\");\n\n"
      << "namespace {\n"
      << "const ostrane::platform::AssetEntry kEntries[] = {\n"
      << (inputs.empty() ? std::string("  {\"\", 0u, 0u, 0u},\n") : index.str()) << "};\n"
      << "}  // namespace\n\n"
      << (name_space.empty() ? std::string() : "namespace " + name_space + " {\n\n")
      << "const ostrane::platform::AssetTable& " << symbol << "() {\n"
      << "  static const ostrane::platform::AssetTable table{kEntries, " << inputs.size()
      << "u, ostrane_blob_" << symbol << "};\n"
      << "  return table;\n"
      << "}\n"
      << (name_space.empty() ? std::string() : "\n}  // namespace " + name_space + "\n");

  if (blob_path.string().find_first_of("\"\\\n") != std::string::npos)
    return fail("output path holds a character .incbin cannot take");
  if (!write_if_changed(blob_path, blob)) return fail("cannot write " + blob_path.string());
  if (!write_if_changed(out_prefix + ".cpp", cpp.str())) return fail("cannot write " + out_prefix + ".cpp");

  std::ostringstream dep;
  dep << depfile_escape(out_prefix + ".cpp") << ":";
  for (const auto& in : inputs) dep << " \\\n  " << depfile_escape(fs::absolute(in.file).string());
  std::sort(watched.begin(), watched.end());
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
  for (const auto& w : watched)
    if (!w.empty() && fs::exists(w)) dep << " \\\n  " << depfile_escape(fs::absolute(w).string());
  dep << "\n";
  if (!write_if_changed(depfile, dep.str())) return fail("cannot write " + depfile);
  return 0;
}
