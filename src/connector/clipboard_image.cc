// A clipboard image offered as one file, and a received picture put on the clipboard as a
// picture beside its file.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "connector/host.h"
#include "connector/picture_size.h"

namespace tv::connector {
namespace {

// Its own folder in the session folder: a transfer folder is named by its id, never like this.
constexpr std::string_view kImageFolder = "clipboard-image";
constexpr std::string_view kImageName = "Bild aus der Zwischenablage.png";

// The picture type the first bytes name; nullptr when they name neither PNG nor JPEG.
const char* pictureType(std::string_view head) {
  if (head.starts_with(kPngSignature)) return "image/png";
  if (head.starts_with(kJpegStart)) return "image/jpeg";
  return nullptr;
}

}  // namespace

Status Host::offerImage(std::string png, Response& response) {
  if (png.size() > kMaxClipboardImage) return Fail(kImageTooLargeText);
  if (!std::string_view(png).starts_with(kPngSignature)) return Fail(kImageUnreadableText);
  if (auto placed = sessionInPlace(); !placed) return placed;
  auto made = fs::Folder::MakeAt(session, kImageFolder, 0700);
  if (!made) return Fail(std::move(made.error()));
  imageFolder = std::move(*made);
  const std::string path = imageFolder.Child(kImageName);
  auto file = fs::CreateNewAt(imageFolder, kImageName, O_RDWR, 0600);
  Status written = file ? fs::WriteAll(file->get(), png, path) : Status(Fail(std::move(file.error())));
  if (!written) {
    // Nothing of a refused or broken image stays behind.
    if (auto removed = removeImage(); !removed) {
      return Fail(Error::Wrap("%w; Cacheordner entfernen: " + removed.error().text(), std::move(written.error())));
    }
    return written;
  }
  const auto size = static_cast<int64_t>(png.size());
  const uint32_t id = local.Add(LocalFile{std::move(*file), path, size});
  response.Files.push_back(Offer{id, std::string(kImageName), size, 0});
  return Ok();
}

Status Host::removeImage() {
  if (!imageFolder.valid()) return Ok();
  fs::Folder folder = std::move(imageFolder);
  imageFolder = fs::Folder();
  // Only where it was made: a link in its place may lead to anyone's documents.
  if (auto placed = sessionInPlace(); !placed) return placed;
  if (!folder.IsAt(session, kImageFolder)) {
    struct stat st;
    if (::fstatat(session.fd(), std::string(kImageFolder).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      return Ok();
    }
    return Fail(std::string(kCacheFolderSwapped));
  }
  return fs::RemoveAllAt(session, kImageFolder);
}

std::optional<ClipboardPicture> Host::pictureOf(const HeldFile& held) {
  const int fd = held.committed.pin.get();
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A picture larger than an image the clipboard gives is put as its file only.
  if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > kMaxClipboardImage) return std::nullopt;
  auto head = fs::ReadAt(fd, 0, kPngSignature.size(), held.path);
  if (!head) return std::nullopt;
  const char* type = pictureType(*head);
  if (type == nullptr) return std::nullopt;
  auto bytes = fs::ReadAt(fd, 0, static_cast<size_t>(st.st_size), held.path);
  // A file that cannot be read whole still goes to the clipboard as a file.
  if (!bytes) return std::nullopt;
  // Whoever pastes it decodes it, this viewer too: a header that asks for more pixels than any
  // screen has makes it the file only.
  const auto declared = DeclaredPictureSize(*bytes);
  if (!declared || uint64_t{declared->width} * declared->height > kMaxClipboardPicturePixels) return std::nullopt;
  return ClipboardPicture{type, std::move(*bytes)};
}

}  // namespace tv::connector
