// image/*: images as resources. Pages make them from RGBA pixels, from
// encoded bytes (whatever gdk-pixbuf decodes, PNG among them) or from an
// image file, and read back their pixels and size.
//
// Decoding, and turning pixels into the reply's JSON array, can take a
// while; both run on the family's worker threads, so the window never waits
// for them. Each job holds its data until it is done, so only so many may
// be under way at once.

#include <atomic>
#include <memory>

#include "base/WorkerPool.h"
#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "commands/image/ImageArguments.h"
#include "commands/image/ImageDecoding.h"
#include "commands/image/ImageFile.h"
#include "commands/image/ImageResource.h"
#include "shell/Shell.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

constexpr int kImageWorkers = 2;
constexpr int kMaxImageJobs = 16;

// The jobs under way. Jobs hold this, never the ImageWork that owns the
// workers: a worker must not be the one to end its own pool.
struct ImageJobs {
  std::atomic<int> underWay{0};

  bool tryStart() {
    if (underWay.fetch_add(1) < kMaxImageJobs) return true;
    underWay.fetch_sub(1);
    return false;
  }
  void finish() { underWay.fetch_sub(1); }
};
using ImageJobsHold = std::shared_ptr<ImageJobs>;

struct ImageWork {
  shell::Shell& shell;
  ImageJobsHold jobs = std::make_shared<ImageJobs>();
  WorkerPool workers{kImageWorkers};  // last: its threads end before the rest goes

  explicit ImageWork(shell::Shell& owner) : shell(owner) {}
};
using ImageWorkHold = std::shared_ptr<ImageWork>;

Error tooManyJobs() {
  return Error{"too many image commands are under way (at most " + std::to_string(kMaxImageJobs) +
               "); try again when one has finished"};
}

// Runs `job` on a worker, which also writes out the reply.
void replyFromWorker(ImageWork& work, bridge::CommandReply reply, std::function<Result<json>()> job) {
  if (!work.jobs->tryStart()) return reply(tooManyJobs());
  work.workers.run([jobs = work.jobs, reply = std::move(reply), job = std::move(job)] {
    reply(job());
    jobs->finish();
  });
}

// Runs `job` on a worker, then `done` with its result on the main thread,
// which answers.
template <typename Value>
void runThenOnMainThread(ImageWork& work, bridge::CommandReply reply, std::function<Result<Value>()> job,
                         std::function<Result<json>(Result<Value>)> done) {
  if (!work.jobs->tryStart()) return reply(tooManyJobs());
  work.workers.run([jobs = work.jobs, loop = &work.shell.loop(), reply = std::move(reply), job = std::move(job),
                    done = std::move(done)] {
    auto result = std::make_shared<Result<Value>>(job());
    const bool posted = loop->post([jobs, reply, result, done] {
      jobs->finish();
      reply(done(std::move(*result)));
    });
    if (!posted) jobs->finish();  // the program is ending
  });
}

Result<json> addImage(shell::Shell& shell, bridge::DocumentId owner, Result<shell::RgbaImage> image) {
  if (!image) return image.error();
  Result<bridge::ResourceId> rid =
      shell.bridge().resources().add(std::make_shared<ImageResource>(std::move(*image)), owner);
  if (!rid) return rid.error();
  return json(*rid);
}

Result<json> newImage(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<RgbaPixels> pixels = readNewImageArguments(call.args, call.command);
  if (!pixels) return pixels.error();
  return addImage(shell, call.document, shell::RgbaImage{std::move(pixels->bytes), pixels->width, pixels->height});
}

// Encoded data is decoded on a worker, and what it became is added on the
// main thread. Room is looked for first, so that no decode is wasted on a
// page that may not hold another image.
void decodeAndAdd(const ImageWorkHold& work, const bridge::CommandCall& call, bridge::CommandReply reply,
                  std::function<Result<shell::RgbaImage>()> decode) {
  if (Result<void> room = work->shell.bridge().resources().roomFor(call.document, 1); !room) {
    reply(room.error());
    return;
  }
  runThenOnMainThread<shell::RgbaImage>(*work, std::move(reply), std::move(decode),
                                        [shell = &work->shell, owner = call.document](Result<shell::RgbaImage> image) {
                                          return addImage(*shell, owner, std::move(image));
                                        });
}

void imageFromBytes(const ImageWorkHold& work, const bridge::CommandCall& call, bridge::CommandReply reply) {
  Result<std::vector<std::uint8_t>> bytes = requiredByteArray(call.args, "bytes", call.command, kMaxEncodedImageBytes);
  if (!bytes) return reply(bytes.error());
  decodeAndAdd(work, call, std::move(reply),
               [bytes = std::move(*bytes)] { return decodeImage(bytes.data(), bytes.size(), "the data"); });
}

// A file that is there but holds no image, or one too large, answers as a
// missing one does: the page learns nothing about the user's files but
// whether an image came back.
void imageFromPath(const ImageWorkHold& work, const bridge::CommandCall& call, bridge::CommandReply reply) {
  Result<std::string> path = bridge::requiredCString(call.args, "path", call.command);
  if (!path) return reply(path.error());
  decodeAndAdd(work, call, std::move(reply), [path = std::move(*path)]() -> Result<shell::RgbaImage> {
    Result<std::vector<std::uint8_t>> bytes = readImageFile(path);
    if (!bytes) return bytes.error();
    Result<shell::RgbaImage> image = decodeImage(bytes->data(), bytes->size(), "the file");
    if (!image) return imageFileError(path);
    return image;
  });
}

Result<std::shared_ptr<ImageResource>> imageResourceOfCall(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::int64_t> rid = bridge::requiredInteger(call.args, "rid", call.command);
  if (!rid) return rid.error();
  return imageById(shell, *rid);
}

// The reply's array is made and written out on a worker; the resource is
// held meanwhile, so closing it does not pull the pixels away.
void imageRgba(const ImageWorkHold& work, const bridge::CommandCall& call, bridge::CommandReply reply) {
  Result<std::shared_ptr<ImageResource>> image = imageResourceOfCall(work->shell, call);
  if (!image) return reply(image.error());
  replyFromWorker(*work, std::move(reply),
                  [image = std::move(*image)]() -> Result<json> { return json(image->image.pixels); });
}

}  // namespace

Result<std::shared_ptr<ImageResource>> imageById(shell::Shell& shell, long long rid) {
  auto image = shell.bridge().resources().get<ImageResource>(rid);
  if (!image) return Error{"resource id " + std::to_string(rid) + " is not an open image"};
  return image;
}

GObjectRef<GdkPixbuf> pixbufOf(const shell::RgbaImage& image) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  return GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

bridge::CommandFamily imageCommands(shell::Shell& shell) {
  auto work = std::make_shared<ImageWork>(shell);
  bridge::CommandFamily family{"image", {}};
  family.add("new", [&shell](const bridge::CommandCall& call) { return newImage(shell, call); });
  family.addAsync("from_bytes", [work](const bridge::CommandCall& call, bridge::CommandReply reply) {
    imageFromBytes(work, call, std::move(reply));
  });
  family.addAsync("from_path", [work](const bridge::CommandCall& call, bridge::CommandReply reply) {
    imageFromPath(work, call, std::move(reply));
  });
  family.addAsync("rgba", [work](const bridge::CommandCall& call, bridge::CommandReply reply) {
    imageRgba(work, call, std::move(reply));
  });
  family.add("size", [&shell](const bridge::CommandCall& call) -> Result<json> {
    Result<std::shared_ptr<ImageResource>> image = imageResourceOfCall(shell, call);
    if (!image) return image.error();
    return json{{"width", (*image)->image.width}, {"height", (*image)->image.height}};
  });
  return family;
}

}  // namespace lockvale::commands
