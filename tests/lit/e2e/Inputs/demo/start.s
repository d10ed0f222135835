@ The start file of the end-to-end driver tests' program: its entry point
@ on a bare-metal ARM board.  It sets up a stack, calls main and stops there,
@ with main's result in r0 for a debugger to read: on bare metal there is
@ nothing to return to.
	.syntax	unified
	.arm

	.text
	.align	2
	.global	_start
	.type	_start, %function
_start:
	ldr	sp, =stack_top
	bl	main
1:	b	1b
	.size	_start, .-_start
	.ltorg

	.bss
	.align	3
	.space	1024
stack_top:
