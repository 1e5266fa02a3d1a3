/*
 * Translates service statuses to names and, for dependency statuses, back again. Both dependency
 * lookups scan one table, so a listed status survives the round trip.
 */
#include "services/backends.h"

#include <array>
#include <utility>

namespace vorlune {

std::string_view SignInStatusName(SignInStatus status) {
  switch (status) {
    case SignInStatus::Success:
      return "Success";
    case SignInStatus::InternalError:
      return "InternalError";
    case SignInStatus::Canceled:
      return "Canceled";
  }
  return "Unknown";
}

namespace {
// A new status needs a row and a larger count. Raising the count alone would leave an entry with
// an empty name, which ParseDependencyStatus would then match for empty input.
constexpr std::array<std::pair<DependencyStatus, std::string_view>, 8> kDependencyStatusNames = {{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};
}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
  for (const auto& [s, name] : kDependencyStatusNames) {
    if (s == status) return name;
  }
  return "Unknown";
}

// The match is exact and case-sensitive: "available" gives nullopt, and so does the "Unknown" that
// DependencyStatusName returns for an unlisted value.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name) {
  for (const auto& [s, n] : kDependencyStatusNames) {
    if (n == name) return s;
  }
  return std::nullopt;
}

}  // namespace vorlune
