#pragma once
// Which downloads the window saves: only those that a document of the exact
// vault origin (https, the vault host, the default port) starts. The engine
// does not say which document started a download, so the decision rests on
// what it does say and page script cannot change:
//
// - the document the window's top frame shows (its committed address), and
//   whether a document of any other origin has been loaded in one of its
//   frames since;
// - a blob: address carries the origin of the document that made it;
// - an https request carries the "Referer" the engine set from the
//   document that started it (a page can only leave it out, never forge it).
//
// A data: address names no one: it is saved only when the top document is a
// vault document and no document of another origin is in its frames, so that
// nothing but the vault can have started it.

#include <optional>
#include <string>
#include <string_view>

#include "url/Url.h"

namespace lockvale::downloads {

// https://<vaultHost>, default port: the vault origin itself.
bool isVaultOrigin(const url::Origin& origin, std::string_view vaultHost);

// The documents of the window, as far as saving is concerned.
class WindowDocuments {
 public:
  explicit WindowDocuments(std::string vaultHost);

  // The top frame committed a document at `address`. A blob: address has
  // the origin of its maker; a data: or about: one is no vault document.
  // `hadForeignFrame`: the document (or one before it in the same history
  // entry) had a frame of another origin; a document restored from the
  // back/forward cache comes back with its frames, which load nothing anew.
  void topCommitted(const url::Url& address, bool hadForeignFrame = false);
  // A frame (at any depth) is about to show the document at `address`.
  // about: documents take the origin of whoever made them, which is a
  // document already counted, so they change nothing.
  void frameLoading(const url::Url& address);

  bool topIsVault() const { return topIsVault_; }
  bool foreignFrame() const { return foreignFrame_; }
  const std::string& vaultHost() const { return vaultHost_; }

 private:
  std::string vaultHost_;
  bool topIsVault_ = false;
  bool foreignFrame_ = false;
};

struct DownloadRequest {
  std::string address;                  // the download's address, as the engine gives it
  std::optional<std::string> referrer;  // the request's "Referer" header, when it has one
};

struct SaveDecision {
  bool save = false;
  std::string refusal;  // why not, for the log; empty when saved
};

// Whether the download `request` is saved (through the save dialog) or
// refused, given the window's documents.
SaveDecision judgeDownload(const DownloadRequest& request, const WindowDocuments& documents);

// Whether an address that the person picked from the context menu ("Download
// Linked File", "Save Image As") may be saved: https on the vault domain, a
// blob: of the vault origin, or a data: address. Nothing else is fetched.
bool isSaveableAddress(const url::Url& address, std::string_view vaultHost);

// What becomes of a frame's answer once the engine has it.
enum class ResponseFate {
  Show,    // the engine shows it as usual
  Save,    // it becomes a download, which judgeDownload then decides on
  Refuse,  // not shown and not saved
};

// `scheme`: of the answer's address; `attachment`: its Content-Disposition
// is "attachment"; `typeShown`: the engine can show its type. blob: and
// data: addresses are never shown: in the top frame they are saved, in a
// frame refused. Any other answer is saved when it is an attachment or of a
// type the engine does not show.
ResponseFate responseFate(std::string_view scheme, bool topFrame, bool attachment, bool typeShown);

// The log's name for an address: scheme and host only (a data: address is
// page content, a path may name a person's file).
std::string describeAddress(std::string_view address);

}  // namespace lockvale::downloads
