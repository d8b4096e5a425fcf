#pragma once

namespace Testing {

/// The framework and the hub keep their modules, timers and what each module set up for the life of the process, since
/// a run of the app is one. Tests run one after another in one process, so each first unregisters the modules an
/// earlier one registered, drops its timers and context, and makes the modules' own state afresh, as at launch.
void ForgetEarlierModules();

} // namespace Testing
