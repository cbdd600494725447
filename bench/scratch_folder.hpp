#pragma once
// A scratch working folder for the benchmarks that replay sequences on the tests' fake line.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ui/ui.hpp"

namespace bench {

// A working folder of the run's own, with a presenter that answers every box, removed at the
// end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    ui::install_presenter(std::make_shared<ui::ScriptedPresenter>());
  }
  ~ScratchFolder() {
    ui::discard_all_forms();
    if (folder_.empty()) return;
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] bool made() const { return !folder_.empty(); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

}  // namespace bench
