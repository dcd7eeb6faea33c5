#pragma once
// In a tree built with its tests, TOVEL_TEST_KNOWN_DISCS may name a file of lines
// "VOLUME LENGTH HASH" (volume 1 to 4, decimal length, hexadecimal FNV-1a) that replaces
// the table of known discs, so the program's own tests can build synthetic discs.
// Elsewhere this does nothing.
namespace tovel {

void install_known_discs_hook();
// The same for TOVEL_TEST_FINDERS: canned answers of the finders' seams.
void install_test_finders_hook();

}  // namespace tovel
