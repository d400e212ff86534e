// The two inventory lists the frame's File menu starts, each on a thread
// of its own: "Standard EIP Browse" and "Saving the User From Himself".
// Both show "Physical Inventory Listing"; the second keeps "&Edit
// Quantity" disabled while a quantity is being edited.
#pragma once

namespace app {

void STDBrowse();
void BrowseForTheStupidUser();

}  // namespace app
