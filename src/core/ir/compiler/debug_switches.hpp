#pragma once
// The compiler's debugging switches, read from the environment once when a
// compiler is made, so that one compile sees one setting throughout. Each is on
// when its variable holds any valid UTF-8 text, the empty one included.
namespace zorva::compiler {

struct DebugSwitches {
    // ZORVA_DBG_FIELD_ERR: print where each unknown-pointer error was raised.
    bool trace_field_errors = false;
    // ZORVA_DBG_SUBJ: print each select subject read, with where it was read from.
    bool trace_subjects = false;
    // ZORVA_DBG_FORUPD: accept every update as a loop body. It changes what
    // compiles, so the compiled-query cache is passed by while it is on.
    bool every_update_accepted = false;

    static DebugSwitches from_environment();
};

}  // namespace zorva::compiler
