// Single-precision arithmetic on the Cortex-M4's FPU (-mfloat-abi=softfp
// -mfpu=fpv4-sp-d16: FPU instructions, arguments in core registers, so the
// Thumb multilib still links): the board's start-up code must have
// switched the FPU on.  No runtime routine is involved.  Exit status 21.
module fpu;

import core.volatile : volatileLoad, volatileStore;

__gshared uint cell;

extern (C) int main()
{
    volatileStore(&cell, 7);
    float x = cast(float) volatileLoad(&cell);
    float y = x * 1.5f + 0.25f;
    return cast(int)(y * 2.0f);
}
