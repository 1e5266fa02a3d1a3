// The application's version, quitting, and the device language (read once, from SDL's preferred locales).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/services.h"

namespace vorlune {

class SdlAppInfo : public AppInfo {
 public:
  // Reads the preferred locales now; needs SDL loaded, not initialised.
  SdlAppInfo();

  std::string Version() const override;
  // Asks the main loop to end (it sees an SDL_QUIT event).
  void Quit() override;
  std::optional<std::string> DeviceLanguage() const override { return language_; }
  std::string DataFolder() const override { return dataFolder_; }
  // The folder of the store's file, set once the store's place is known.
  void SetDataFolder(std::string folder) { dataFolder_ = std::move(folder); }

  bool QuitRequested() const { return quitRequested_; }

 private:
  std::optional<std::string> language_;
  std::string dataFolder_;
  bool quitRequested_ = false;
};

}  // namespace vorlune
