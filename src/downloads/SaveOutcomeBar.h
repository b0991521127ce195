#pragma once
// What became of a save, told in the window where the person asked for it:
// a bar along the bottom of the view, with the file's name and an Open
// Folder button when it was saved, or the reason when it was not. It stays
// until the person closes it or the next save replaces it.

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace lockvale::downloads {

class SaveOutcomeBar {
 public:
  // `openFolder` is given the folder of a saved file when the person asks
  // to see it.
  explicit SaveOutcomeBar(std::function<void(const std::string& folder)> openFolder);
  SaveOutcomeBar(const SaveOutcomeBar&) = delete;
  SaveOutcomeBar& operator=(const SaveOutcomeBar&) = delete;

  // Puts an overlay into `container` and returns it: the view goes into it,
  // the bar (hidden until a save ends) lies over its bottom edge.
  GtkContainer* install(GtkContainer* container);

  void showSaved(const std::string& path);
  void showFailed(const std::string& name, const std::string& reason);

 private:
  static void onResponse(GtkInfoBar* bar, gint response, gpointer self);
  void show(GtkMessageType type, const std::string& text, bool withFolder);

  std::function<void(const std::string&)> openFolder_;
  std::string folder_;                 // of the file last saved
  GtkWidget* bar_ = nullptr;           // owned by the overlay, which lives as long as the window
  GtkWidget* label_ = nullptr;         // owned by the bar
  GtkWidget* folderButton_ = nullptr;  // owned by the bar
};

}  // namespace lockvale::downloads
