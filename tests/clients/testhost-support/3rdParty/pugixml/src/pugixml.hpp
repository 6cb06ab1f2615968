#pragma once

// The test host includes the XML parser by the path of its source tree; Debian's package serves.
#include <pugixml.hpp>
