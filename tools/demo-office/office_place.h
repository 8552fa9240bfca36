// Where vexo-demo-office may write an office: a folder and a server location
// are written only where nothing is yet or where a demo office was written
// before, known by the mark this program leaves first in each, so that it
// never writes over an office of the user's.
#pragma once

#include <string>

namespace demo_office {

// The mark's name: a file in the folder (scripts/lib/demo-office.sh knows
// it too), a record file of its own on a server location.
inline constexpr char kOfficeMark[] = ".vexo-demo-office";

// Empty when `folder` may take a demo office (nothing there, an empty
// folder, or one with the mark); else what is in the way ("is a link").
std::string FolderInTheWay(const std::string& folder);

// Empty when the server location may take a demo office (it holds no record
// file, or the mark among them); else what is in the way, or why the
// location could not be looked at. Reads only.
std::string ServerInTheWay(const std::string& location);

// Makes `folder` and marks it, before anything else goes in, so that an
// office cut short is still known as one. Raises std::runtime_error.
void MarkFolder(const std::string& folder);

// Marks the server location the same way (the mark record file, made once).
// Raises std::runtime_error naming the location and the engine's reason.
void MarkServer(const std::string& location);

}  // namespace demo_office
