#pragma once
// The variables this process sets or removes in its own environment for its own sake (GTK and
// WebKit read them; the web processes inherit them), kept on record so a program the user opens
// from the app gets the environment the app was started with.
typedef struct _GAppLaunchContext GAppLaunchContext;

namespace ostrane::platform {

// Sets `name` unless it is set already, in which case the user's value stands and nothing is
// recorded. Call before any thread starts: the environment is not safe to change beside them.
void set_own_variable(const char* name, const char* value);
// Removes `name`, recording the value it had.
void remove_own_variable(const char* name);

// Undoes, in the environment `context` gives the programs it launches, each recorded change that
// still stands (a variable this process set still holding its value, one it removed still unset).
void give_started_environment(GAppLaunchContext* context);

}  // namespace ostrane::platform
