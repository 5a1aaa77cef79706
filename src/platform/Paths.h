#pragma once

#include <string>
#include <string_view>

// Every absolute path the station uses goes through here, so that the simulator and the
// tests can run the whole station inside one sandbox folder.
class Paths {
  public:
    explicit Paths(std::string root = {});

    // The real location of a path the station names as absolute ("/opt/set/setup.txt"). A
    // relative name ("start.png") is in the working folder, which in a sandbox is its root.
    std::string of(std::string_view absolute) const;
    const std::string& root() const { return root_; }

  private:
    std::string root_;
};
