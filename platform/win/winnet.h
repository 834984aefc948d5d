// The network user name: the operating system's name of the user running
// the program, which stands for the name the network driver would give.
#pragma once

#include <functional>
#include <string>

// The user's login name as the system knows it (empty when it knows none).
std::string WNetGetUser();
// Replaces where the name comes from (null: the system again); for tests.
// Returns the previous source.
std::function<std::string()> setNetworkUserSource(std::function<std::string()> source);
