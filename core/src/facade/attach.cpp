// Attaching the content reader and the annotations store.
#include "content/open.hpp"
#include "facade/content_verses.hpp"
#include "ostrane/core.hpp"
#include "user/store.hpp"
#include "verify/verify.hpp"

namespace ostrane {

Result<void> OstraneCore::attach_content(verify::VerifiedContent content) {
  // The new parts stay local until everything succeeded; dropping them closes them.
  auto reader = std::make_unique<facade::ContentReader>();
  reader->conn = TRY(content::open::open(content.path()));
  reader->path = content.path();

  const std::filesystem::path store_path = data_dir_ / user::Store::FILE_NAME;
  std::shared_ptr<user::Store> store =
      TRY(user::Store::open(store_path.string(), facade::device_name(), content.sha()));

  facade::ContentVerses verses(*reader);
  TRY(store->reanchor_if_content_changed(verses));
  // A verse that could not be read (as against one that does not exist) means the content is
  // not usable after all; the annotations must not be judged against it.
  if (verses.failure()) return *verses.failure();

  content_ = std::move(reader);
  store_ = std::move(store);
  return ok();
}

}  // namespace ostrane
