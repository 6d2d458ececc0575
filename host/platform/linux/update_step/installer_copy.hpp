#pragma once
// The install form's copy of the installer: made where only the administrator can write, from the user's file
// whatever that has become by now, and checked there, so that what is installed is what was signed.
#include <filesystem>

#include "platform/linux/update_step/step_plan.hpp"
#include "support/result.hpp"

namespace palumeno::updatestep {

// Copies the plan's installer into `folder` (which only the administrator can write) and checks the copy
// against the plan's key and signature. Fails, leaving no copy, when the installer is not a regular file, is
// larger than any installer, or no longer matches its signature.
Result<std::filesystem::path> copyVerifiedInstaller(const InstallPlan& plan, const std::filesystem::path& folder);

}  // namespace palumeno::updatestep
