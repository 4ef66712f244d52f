// The keys that type a character: letters, digits, punctuation, Space, the keypad's digits
// and operators, and the extra keys of ISO and Japanese keyboards (＼, ¥, ろ). Where the
// user types what they hear, these type and do nothing else; the straight key and the
// shortcuts keep to the other keys.
#pragma once

// A kit::key code; false for codes outside the keyboard.
bool isPrintingKey(int code);
