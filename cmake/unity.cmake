# Unity builds: each target's units compile in batches, each batch one compiler run, so
# that the headers a batch's units share are parsed once instead of once per unit (most
# of a cold build on two cores). A unit's file-local names must then differ from those of
# the other units of its batch. -DZORVA_UNITY=OFF builds unit by unit;
# -DZORVA_UNITY_BATCH=N sets the batch size.
option(ZORVA_UNITY "Compile each target's units in batches (unity build)" ON)
set(ZORVA_UNITY_BATCH 8 CACHE STRING "Units per batch of the unity build")

# zorva_unity(TARGET...): TARGET's units compile in batches.
function(zorva_unity)
  if(ZORVA_UNITY)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${ZORVA_UNITY_BATCH})
  endif()
endfunction()
