// The Ostrane Bible App.
#include "startup/run.hpp"

int main() { return ostrane::startup::run(); }
