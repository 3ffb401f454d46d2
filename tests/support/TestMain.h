#pragma once
// The shared test main (TestMain.cpp) gives every test process a QApplication
// on the offscreen platform and temporary XDG data/config directories.
