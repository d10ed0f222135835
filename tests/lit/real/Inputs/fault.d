// A load from an address with no memory behind it: a bus fault, which the
// core escalates to a hard fault since the program enables no bus-fault
// handler.  The board's vector table routes it to the default handler,
// which reports it and ends the program with status 139.
module fault;

import core.volatile : volatileLoad, volatileStore;

__gshared uint cell;

extern (C) int main()
{
    volatileStore(&cell, 0xF000_0000);
    auto nowhere = cast(uint*) volatileLoad(&cell);
    return cast(int) volatileLoad(nowhere);
}
