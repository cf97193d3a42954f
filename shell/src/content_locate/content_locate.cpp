/*
 * Looks for the content database on disk and turns each way of not having usable scripture into a
 * sentence for the user. The location is a variant, so the path tried or the error detail travels
 * with the outcome. One function words the failures to find the file, the other the failures to
 * verify it.
 */
#include "content_locate/content_locate.hpp"

#include <sys/stat.h>

#include "verify/verify.hpp"

namespace ostrane::content_locate {

ContentLocation locate(const Result<std::filesystem::path>& resource_dir) {
  if (!resource_dir) return NoResourceDir{resource_dir.error().message()};
  std::filesystem::path path = *resource_dir / "content" / "bsb.sqlite";
  struct stat st {};
  // Any stat failure counts as missing, not just an absent file, and so does a directory of that
  // name. Missing keeps the path, which the sentence shows.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return Found{std::move(path)};
  return Missing{std::move(path)};
}

std::string sentence_for(const verify::Unverified& why) {
  using K = verify::Unverified::Kind;
  // The switch has no default, so a compiler can warn when a new kind has no sentence. Unreadable
  // breaks out to the return below, the only sentence that adds why.first.
  switch (why.kind) {
    case K::NoVerses:
      return "The scripture text could not be verified: this installation contains no verses at all. The app will "
             "not show scripture it cannot verify. Reinstalling should replace the file.";
    case K::TextDiffers:
      return "The scripture text could not be verified. The text in this installation does not match the text this "
             "version of the app was built and checked against, so it is not being displayed. This is not a "
             "formatting difference \u2014 it means the file has been altered or damaged since it was built. "
             "Reinstalling should replace it.";
    case K::DigestUnrecorded:
      return "The scripture text could not be verified: the file does not record which build of the text it came "
             "from, so there is nothing to check it against. Reinstalling should replace the file.";
    case K::DigestDiffers:
      return "The scripture text could not be verified: the file says it came from a different build of the text "
             "than this version of the app expects. Reinstalling, or updating the app, should bring the two back "
             "into step.";
    case K::Unreadable:
      break;
  }
  return "The scripture text could not be read at all, so it could not be verified and is not being displayed. The "
         "file may be damaged or incomplete. Reinstalling should replace it.\n\nDetail: " +
         why.first;
}

std::string sentence_for_missing(const ContentLocation& where) {
  if (const auto* none = std::get_if<NoResourceDir>(&where))
    return "The app could not find its own resource directory, so the scripture text could not be located.\n\n"
           "Detail: " +
           none->detail;
  if (const auto* missing = std::get_if<Missing>(&where))
    return "The scripture text is missing from this installation. The app expected to find it at:\n\n" +
           verify::display_path(missing->path) + "\n\nReinstalling should replace it.";
  // Reached only for Found.
  return {};
}

}  // namespace ostrane::content_locate
