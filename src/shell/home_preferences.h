#pragma once

namespace tavimo::shell {

// Whether the per-user preference store holds an `access` entry (an empty
// text counts); the header shows its greeting chip then.
bool hasAccessPreference();

} // namespace tavimo::shell
