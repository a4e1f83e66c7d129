#pragma once

#include <string>
#include <string_view>
#include <vector>

// The profiles file: "[name]" lines begin a profile, the lines after it are long options without
// their hyphens ("flow = rtscts", "line-mode"), blank lines and lines that begin with '#' are
// skipped. This reads the layout only; which names and values are good is the options' table's
// business (readProgramOptions).

struct ProfileLine {
    int line = 0; // from 1
    std::string name;
    bool hasValue = false;
    std::string value;
};

struct Profile {
    std::string name;
    int line = 0;
    std::vector<ProfileLine> settings;
};

struct ProfilesText {
    std::vector<Profile> profiles;
    // The first fault: its line (from 1) and what is wrong; 0 and empty when there is none.
    int errorLine = 0;
    std::string error;
};

ProfilesText parseProfiles(std::string_view text);

// A profile's name: letters, digits, '.', '_' and '-', as a shell completes it without quotes.
bool isProfileName(std::string_view name);
