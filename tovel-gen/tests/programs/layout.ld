/* Lays a test program out as the console's executables are: the whole executable in
   one section "main", and the overlay modules' sections over each other at the overlay
   load address, each in its own segment. */
ENTRY(start)
PHDRS { text PT_LOAD; gcmn PT_LOAD; demo PT_LOAD; }
SECTIONS {
  /* gp for the loader, kept out of memory as the console's executables keep it */
  .reginfo 0 (INFO) : { *(.reginfo) } :NONE
  . = 0x00100000;
  main : {
    *(.text.start) *(.text*) *(.rodata*) *(.data*)
    _gp = ALIGN(16) + 0x7ff0;
    *(.sdata*) *(.sbss*) *(.scommon)
  } :text
  main.bss (NOLOAD) : { *(.bss*) *(COMMON) } :text
  OVERLAY 0x00400000 : NOCROSSREFS {
    gcmn.prg { *(.ovl.gcmn) } :gcmn
    demo.prg { *(.ovl.demo) } :demo
  }
  /DISCARD/ : { *(.comment) *(.pdr) *(.gnu.attributes) *(.MIPS.abiflags) *(.note*) }
}
