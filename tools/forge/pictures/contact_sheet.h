// The contact sheet: every forged picture on one PNG, labelled, for looking at them all at once,
// with previews of the solid the two profiles extrude to.
#pragma once

#include <string>
#include <vector>

#include "tools/forge/pictures/forge_pictures.h"

bool WriteContactSheet(const std::vector<ForgedPicture>& pictures, Typesetter& type, const std::string& path,
                       std::string& error);
