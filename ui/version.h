#pragma once

// The one place the version number is kept: the help and about titles and the usage text all
// show it.
inline constexpr char versionText[] = "2.25";
