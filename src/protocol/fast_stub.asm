; The boot stub the drive serves for LOAD"!NAME",8,1: it loads NAME from the drive in
; blocks, asking for every bit, so that a drive which stalls only pauses the load.
;
; One image serves both loads. With ,1 it lands at its own address, and its copy of the
; vectors at 0300h points BASIC's idle loop (0302h) at autostart; the other vectors keep
; their KERNAL values. Without ,1 it lands at BASIC's start, where it begins with the line
; 10 SYS 2061, whose relocator copies it home and loads NAME to BASIC's start.
;
; SYS 717 starts it again once it is loaded (the drive keeps the name until its next LOAD).
;
; Memory while it runs: the image at 02A7h-03FFh (the first stage: the bit transports, the
; watchdog, a plain loader for the second stage); its stack at 0100h-011Bh; the second
; stage, which the drive sends after the hello (with its sum), at 011Ch-0258h, through the
; stack page into BASIC's input buffer (free once the LOAD, RUN or SYS line was taken): the
; block framing, with the byte loop and the answer of the transport the hello chose only
; (assembled once with variant_a 1, once with 0, both padded to one length). The file's header takes the place of the second stage's first four bytes,
; run by then. Nothing returns from the stub, and the stack is BASIC's again for READY.
; Zero page: 00A3h-00B1h, 00C1h-00C4h.
;
; Transport A (the drive alone on the bus): each ATN edge asks for a bit; the drive puts
; it on DATA (pulled for a 1), then answers on CLOCK (released while ATN is pulled, pulled
; while released); DATA then holds until the next edge.
; Transport D (another device there): the drive pulls CLOCK for a 1 or DATA for a 0, the
; stub pulls the other line, the drive lets go, the stub lets go.
;
; A block: status (0 data, 1 the last, else BASIC's number of the error that ends the load),
; length (0 for 256), its number (the blocks before it, mod 256), the data, a byte that
; makes the sum of the block 0, and the XOR of all bytes before it. The stub answers ACK or
; NAK. Only the block it waits for goes to memory, and only within the file's range; the
; block it took last (sent again as its ACK was misread) is read into nowhere and ACK'd if
; whole; any other is read into nowhere and NAK'd. The first block holds the file's load
; address and length.

kernal_link  = $a533            ; LINKPRG: chain BASIC's lines again
kernal_ready = $a474            ; READY.
kernal_irq   = $ea31            ; the KERNAL's 60 Hz interrupt, 0314h's own target
basic_idle   = $a483            ; the idle loop's own target of 0302h
txttab       = $2b
vartab       = $2d
st           = $90
eal          = $ae              ; the end of the load as LOAD leaves it; meanwhile the next block's place
memuss       = $c3              ; its start
ierror       = $0300
imain        = $0302
cinv         = $0314
port         = $dd00
stkey        = $91              ; the STOP key's row as the KERNAL's interrupt saw it

pull_atn     = $08
pull_clock   = $10
pull_data    = $20
in_clock     = $40
in_data      = $80
; A strobe value with this bit (an input: writing it does nothing) is above every port
; value with DATA pulled and below every one with DATA released: CPX takes DATA into C.
above        = $40

; Work bytes the KERNAL uses only while tape, RS-232 or the serial bus are at work
; (the drive keeps files that would load over the zero page from the stub).
ptr          = $a3              ; and 00A4h: the block's place less 256 - its length
chkx         = $a5
chks         = $a6
len          = $a7
idx          = $a8              ; from 256 - the length up to 0; else not 0 for a refusal
stat         = $a9
tick         = $aa
transport    = $ab              ; bit 7: A, else D
base         = $ac              ; port A with no line pulled
reloc        = $ad              ; bit 7: loaded to BASIC's start
shift        = $b0
seq          = $b1              ; the number of the block waited for
fend         = $c1              ; and 00C2h: the end of the file's range

ticks        = 120              ; two seconds of the 60 Hz interrupt without a block
err_load     = $1d
err_break    = $1e

stack_top    = $1b
stage2_at    = $011c
hdr          = stage2_at        ; the first block: load address, length
stage2_limit = $0259            ; the KERNAL's file tables follow the input buffer
stub_start   = $02a7
relocated_at = $0801

; ---- the second stage ------------------------------------------------------------------
* = stage2_at
stage2:
        ; Its first bit is a 0: in transport D the drive pulls DATA for it as it lets go of
        ; the hello's CLOCK, so that this end, waiting for CLOCK, cannot miss it (LDY #).
        ldy #0
        sty seq
        ldy #<hdr
        sty eal
        lda #>hdr
        sta eal + 1
        sta fend + 1
        lda #<(hdr + 4)
        sta fend
        bne block
; The end as LOAD leaves it: ST, the end address, BASIC's pointers, BASIC's stack. Here
; at the start, below what LINKPRG and an interrupt then put on the stack.
done:
        jsr restore
        lda #$40
        sta st
        lda eal
        sta vartab
        lda eal + 1
        sta vartab + 1
        ldx #$fa
        txs
        jsr kernal_link
        jmp kernal_ready
done_end:
block:
        lda #ticks
        sta tick
        lda #0
        sta chkx
        sta chks
        jsr get
        sta stat
        jsr get
        sta len
        jsr get                 ; its number
        ldy stat
        cpy #2
        bcs an_error            ; its number does not matter
        cmp seq
        beq waited_for
        clc
        adc #1
        eor seq                 ; 0: the block taken last
        !byte $2c               ; BIT abs: skips the LDA
an_error:
        lda #0
refused:
        sta idx
        jsr discard
        jsr answer
        bcs block
        lda stat
        cmp #2
        bcc block
        jmp abort

; The block waited for: its place from eal, refused unless it ends by fend.
waited_for:
        lda #0
        sec
        sbc len
        sta idx
        lda eal
        sec
        sbc idx
        sta ptr
        lda eal + 1
        sbc #0
        sta ptr + 1
        lda fend
        cmp ptr
        lda fend + 1
        sbc ptr + 1
        bcc +
        bne data
+       lda #1
        bne refused
data:
!if variant_a {
; get_raw's pairs of bits, the store and the sums inline; X is still get_raw's strobe.
---     ldy base
        lda #$80
--      stx port
-       bit port
        bvc -
        cpx port
        ror
        sty port
-       bit port
        bvs -
        cpx port
        ror
        bcc --
        ldy idx
        sta (ptr),y
        tay
        eor chkx
        sta chkx
        tya
        clc
        adc chks
        sta chks
        inc idx
        bne ---
} else {
-       jsr get
        ldy idx
        sta (ptr),y
        inc idx
        bne -
}

        jsr trailer
        jsr answer
        bcc +
        jmp block
+       inc seq
        lda ptr
        sta eal
        ldx ptr + 1
        inx
        stx eal + 1
        cpx #>hdr
        bne next
; The header: the file's own address, or BASIC's start after a relocation; the range's end.
        ldx hdr
        ldy hdr + 1
        bit reloc
        bpl +
        ldx txttab
        ldy txttab + 1
+       stx eal
        sty eal + 1
        stx memuss
        sty memuss + 1
        txa
        clc
        adc hdr + 2
        sta fend
        tya
        adc hdr + 3
        sta fend + 1
next:
        lda stat
        beq +
        jmp done
+       jmp block
!if done_end > $01e0 { !error "the end runs where LINKPRG and the interrupt put the stack" }

; len bytes into nowhere, then the checks; C: they failed or the block is refused.
discard:
-       jsr get
        dec len
        bne -
trailer:
        jsr get
        jsr get_raw             ; the XOR, out of the sum
        eor chkx
        ora chks
        ora idx
        cmp #1
        rts

; The next byte into A, summed into the checks; X as get_raw leaves it.
get:
        jsr get_raw
        tay
        eor chkx
        sta chkx
        tya
        clc
        adc chks
        sta chks
        tya
        rts

; The answer, C set for NAK, kept.
answer:
        php
!if variant_a {
; On DATA with an ATN edge, then ATN and DATA let go with another.
        lda base
        tay
        ora #pull_atn | above
        bcc +
        ora #pull_data
+       tax
        lda #$02                ; a sentinel out after two bits
        jsr pair
} else {
; CLOCK for ACK, DATA for NAK; the drive answers on the other line and, once this end
; let go, moves to the line this end used: a bit that ends the answer.
        lda #pull_clock
        ldx #in_data
        bcc +
        lda #pull_data
        ldx #in_clock
+       ora base
        sta port
-       txa
        and port
        bne -
        lda base
        sta port
-       txa
        and port
        beq -
        jsr bit_d
}
        plp
        rts
!if * > stage2_limit { !error "the second stage runs past BASIC's input buffer" }
; Both variants one length, so that the first stage loads either.
!fill stage2_limit - *, 0
stage2_end:

; ---- the image ------------------------------------------------------------------------
* = stub_start
; 10 SYS 2061, for a load to BASIC's start.
basic_line:
        !word relocated_at + (basic_end - basic_line)
        !word 10
        !byte $9e
        !text "2061"
        !byte 0
basic_end:
        !word 0
!if relocated_at + (* - stub_start) != 2061 { !error "the SYS line misses the relocator" }

; Runs at 080Dh: copies the image home, then loads to BASIC's start.
relocate:
        sei
        ldx #0
-       lda relocated_at,x
        sta stub_start,x
        inx
        bne -
        ldx #<(stub_end - stub_start - 256)
-       lda relocated_at + 255,x
        sta stub_start + 255,x
        dex
        bne -
        lda #$80
        !byte $2c               ; BIT abs: skips the LDA
; The documented SYS entry; autostart is where 0302h points.
autostart:
sysentry:
!if sysentry != 717 { !error "the documented SYS 717 moved" }
        lda #0
        sta reloc
        sei
        lda #<basic_idle
        sta imain
        lda #>basic_idle
        sta imain + 1
        lda #<watchdog
        sta cinv
        lda #>watchdog
        sta cinv + 1
        lda #ticks
        sta tick
        lda port
        and #$07
        sta base
        ora #pull_atn
        sta port
        cli
-       lda port
        asl
        bmi -
        jmp hello

!if * > ierror { !error "the stub's first part runs into the vectors" }
!fill ierror - *, 0
; 0300h-0333h: the KERNAL's vectors, but for the idle loop's.
        !word $e38b, autostart, $a57c, $a71a, $a7e4, $ae86
        !byte 0, 0, 0, 0, $4c
        !word $b248
        !byte 0
        !word kernal_irq, $fe66, $fe47, $f34a, $f291, $f20e, $f250, $f333, $f157, $f1ca, $f6ed, $f13e, $f32f
        !word $fe66, $f4a5, $f5ed

; Hello: ATN alone, pulled above. The drive pulls CLOCK; DATA pulled with it is another
; device's hardware answer to ATN, and both ends then take transport D.
hello:
        ldx #stack_top
        txs
        lda base
        sta port
        ror transport           ; C from the wait above: DATA let go
        bmi +
; D: the drive lets go of CLOCK once the other device let go of DATA, and pulls DATA for
; the first bit.
-       bit port
        bvc -
; A: the drive pulls DATA once it saw ATN let go.
+
-       lda port
        bmi -
; The second stage and its sum, which starts from the stage's address' low byte.
load_stage2:
        lda #<stage2
        sta ptr
        sta chks
        lda #>stage2
        sta ptr + 1
-       jsr get_raw
        ldy #0
        sta (ptr),y
        clc
        adc chks
        sta chks
        inc ptr
        bne +
        inc ptr + 1
+       lda ptr
        cmp #<stage2_end
        bne -
        lda ptr + 1
        cmp #>stage2_end
        bne -
        jsr get_raw
        cmp chks
        bne lost
        jmp stage2

; The next byte into A, least significant bit first; a sentinel counts the bits.
get_raw:
        bit transport
        bpl get_d
        lda base
        tay
        ora #pull_atn | above
        tax
        lda #$80
pair:
--      stx port
-       bit port
        bvc -
        cpx port
        ror
        sty port
-       bit port
        bvs -
        cpx port
        ror
        bcc --
        rts
get_d:
        lda #$80
        sta shift
-       jsr bit_d
        bcc -
        lda shift
        rts

; One bit of transport D into shift; C: the sentinel came out.
bit_d:
-       lda port
        cmp #in_clock | in_data ; both let go (the lines this end drives are)
        bcs -
        asl
        lda #pull_clock
        ldx #in_data
        bcc +
        lda #pull_data
        ldx #in_clock
+       ror shift
        ora base
        sta port
-       txa
        and port
        beq -
        lda base
        sta port
        rts

; The 60 Hz interrupt: STOP or two seconds without a block end the load.
watchdog:
        bit stkey
        bpl stop
        dec tick
        beq lost
        jmp kernal_irq
stop:
        lda #err_break
        !byte $2c               ; BIT abs: skips the LDA
lost:
        lda #err_load
; The error in A.
abort:
        jsr restore
        ldx #$fa
        txs
        tax
        jmp (ierror)

; Every line let go, the interrupt the KERNAL's own again; A and X kept.
restore:
        sei
        ldy base
        sty port
        ldy #<kernal_irq
        sty cinv
        ldy #>kernal_irq
        sty cinv + 1
        cli
        rts
stub_end:
!if stub_end > $0400 { !error "the stub runs into the screen" }
