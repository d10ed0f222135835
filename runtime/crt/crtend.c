/* What the link's crtend.o holds: the zero word that ends .eh_frame, for
 * tools that walk that section to its end (ARM code unwinds through
 * .ARM.exidx, so the section usually holds nothing else).  Any ARM or
 * Thumb core. */
__asm__(".pushsection .eh_frame,\"a\",%progbits\n"
        ".p2align 2\n"
        "__FRAME_END__:\n"
        ".word 0\n"
        ".popsection\n");
