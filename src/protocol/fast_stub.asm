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
; The image holds the first stage: the bit transports, the watchdog and a plain loader for
; the second stage, which the drive sends after the hello (with its sum) to the free end of
; the stack page, where it lives while the load runs: the block framing.
;
; Transport A (the drive alone on the bus): each ATN edge asks for a bit; the drive puts
; it on DATA, then answers on CLOCK (released while ATN is pulled, pulled while released).
; Transport D (another device there): the drive pulls CLOCK for a 1 or DATA for a 0, the
; stub pulls the other line, the drive lets go, the stub lets go.
;
; A block: status (0 data, 1 the last, else BASIC's number of the error that ends the load),
; length (0 for 256), the data, a byte that makes the sum of the block and of the number of
; blocks taken before it 0, and the XOR of all bytes before it. The stub answers ACK or NAK; the first block holds the file's load address.

kernal_link  = $a533            ; LINKPRG: chain BASIC's lines again
kernal_ready = $a474            ; READY.
kernal_irq   = $ea31            ; the KERNAL's 60 Hz interrupt, 0314h's own target
basic_idle   = $a483            ; the idle loop's own target of 0302h
txttab       = $2b
vartab       = $2d
st           = $90
eal          = $ae              ; the end of the load, as LOAD leaves it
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

; Work bytes the KERNAL uses only while tape, RS-232 or the serial bus are at work
; (the drive keeps files that would load over them, 00A3h-00B1h and 00C1h-00C4h, from the stub).
shift        = $a3
count        = $a4
chkx         = $a5
chks         = $a6
len          = $a7
idx          = $a8
stat         = $a9
tick         = $aa
transport    = $ab              ; bit 7: A, else D
base         = $ac              ; port A with no line pulled
reloc        = $ad              ; bit 7: loaded to BASIC's start
left         = $b0              ; the block's bytes still to come
seq          = $b1              ; blocks taken, the sum's start: a block sent again after
                                ; its ACK was misread fails the check instead of counting twice
hdr          = $c1              ; the first block: the file's load address

ticks        = 120              ; two seconds of the 60 Hz interrupt without a block
err_load     = $1d
err_break    = $1e

stage2_at    = $0100
stub_start   = $02a7
relocated_at = $0801

; ---- the second stage, at the free end of the stack page -------------------------------
* = stage2_at
stage2:
        ; Its first bit is a 0: in transport D the drive pulls DATA for it as it lets go of
        ; the hello's CLOCK, so that this end, waiting for CLOCK, cannot miss it.
        ldx #$fa                ; the stack as BASIC resets it: nothing returns from here
        txs
        lda #<hdr
        sta eal
        lda #0
        sta eal + 1
        sta seq
block:
        lda #ticks
        sta tick
        ldy #0
        sty chkx
        sty idx
        lda seq
        sta chks
        jsr get
        sta stat
        jsr get
        sta len
        sta left
-       jsr get
        ldy idx
        sta (eal),y
        inc idx
        dec left
        bne -
        jsr get
        jsr get_raw
        eor chkx
        ora chks
        cmp #1                  ; C: NAK
        php
        bit transport
        bpl answer_d
; A: the answer on DATA with an ATN edge, then ATN and DATA let go with another.
        lda base
        tay
        ora #pull_atn
        bcc +
        ora #pull_data
+       tax
        lda #1
        sta count
        jsr pair
        bit transport
        bmi answered
; D: CLOCK for ACK, DATA for NAK; the drive answers on the other line and, once this end
; let go, moves to the line this end used: a bit that ends the answer.
answer_d:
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
answered:
        plp
        bcs block
        inc seq
        lda stat
        cmp #2
        bcs failed
        lda eal + 1
        bne advance
; The header: the file's own address, or BASIC's start after a relocation.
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
        bcc next                ; C clear since the status test
advance:
        lda len
        bne +
        inc eal + 1
+       adc eal
        sta eal
        bcc next
        inc eal + 1
next:
        lda stat
        bne +
        jmp block
+
; The end as LOAD leaves it: ST, the end address, BASIC's pointers.
        jsr restore
        lda #$40
        sta st
        lda eal
        sta vartab
        lda eal + 1
        sta vartab + 1
        jsr kernal_link
        jmp kernal_ready
failed:
        tax
        jmp abort

; The next byte into A, summed into the checks.
get:
        jsr get_raw
        tax
        eor chkx
        sta chkx
        txa
        clc
        adc chks
        sta chks
        txa
        rts
stage2_end:
!if stage2_end > $01e0 { !error "the second stage reaches into the stack" }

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
        ror transport
        lda base
        sta port
        bit transport
        bpl +
; A: the drive pulls DATA once it saw ATN let go.
-       lda port
        bmi -
        bpl load_stage2
; D: the drive lets go of CLOCK once the other device let go of DATA.
+
-       bit port
        bvc -
; The second stage and its sum.
load_stage2:
        ldy #0
        sty chks
-       sty idx
        jsr get_raw
        ldy idx
        sta stage2,y
        clc
        adc chks
        sta chks
        iny
        cpy #<(stage2_end - stage2)
        bne -
        jsr get_raw
        cmp chks
        bne lost
        jmp stage2

; The next byte into A, least significant bit first.
get_raw:
        bit transport
        bpl get_d
        lda base
        tay
        ora #pull_atn
        tax
        lda #4
        sta count
; count pairs of bits, ATN pulled with X and let go with Y.
pair:
        stx port
-       lda port
        asl
        bpl -
        ror shift
        sty port
-       lda port
        asl
        bmi -
        ror shift
        dec count
        bne pair
        lda shift
        rts
get_d:
        lda #8
        sta count
-       jsr bit_d
        dec count
        bne -
        lda shift
        rts

; One bit of transport D into shift.
bit_d:
-       lda port
        and #in_clock | in_data
        cmp #in_clock | in_data
        beq -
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
        lda stkey
        cmp #$7f
        beq stop
        dec tick
        beq lost
        jmp kernal_irq
stop:
        ldx #err_break
        !byte $2c               ; BIT abs: skips the LDX
lost:
        ldx #err_load
abort:
        jsr restore
        txa
        ldx #$fa
        txs
        tax
        jmp (ierror)

; Every line let go, the interrupt the KERNAL's own again.
restore:
        sei
        lda base
        sta port
        lda #<kernal_irq
        sta cinv
        lda #>kernal_irq
        sta cinv + 1
        cli
        rts
stub_end:
!if stub_end > $03fc { !error "the stub runs past the tape buffer" }
