#pragma once
// The program's permission table: only its own pages in the windows `main` and `splash` may call anything.
#include "config/permission_table.hpp"

namespace palumeno {

const PermissionTable& permissionTable();

}  // namespace palumeno
