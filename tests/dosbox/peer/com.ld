/* A DOS .COM: one 64 KB segment, loaded at offset 0x100 after the PSP, the
   entry point first. Nothing but code and data; the stack is DOS's. */
OUTPUT_FORMAT(binary)
ENTRY(start)
SECTIONS
{
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .data : { *(.rodata .rodata.*) *(.data .data.*) }
  .bss (NOLOAD) : { bss_start = .; *(.bss .bss.*) *(COMMON) bss_end = .; }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
