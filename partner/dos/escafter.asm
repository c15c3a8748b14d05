; ESCAFTER.COM N: stays resident and puts one Escape key into the BIOS keyboard buffer N clock
; ticks (18.2 a second) later, as if the operator had pressed it; for the tests, where the
; emulated PC has no keyboard.
        cpu     8086
        org     100h

        jmp     install

old_1ch dd      0
count   dw      0

tick:
        pushf
        call    far [cs:old_1ch]
        cmp     word [cs:count], 0
        je      .done
        dec     word [cs:count]
        jnz     .done
        push    ax
        push    bx
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     bx, [1Ch]               ; the buffer's tail
        lea     ax, [bx + 2]
        cmp     ax, 3Eh
        jb      .inside
        mov     ax, 1Eh
.inside:
        cmp     ax, [1Ah]
        je      .full
        mov     word [bx], 011Bh        ; scan code 01h, character 1Bh
        mov     [1Ch], ax
.full:
        pop     ds
        pop     bx
        pop     ax
.done:
        iret

install:
        mov     si, 81h
        xor     ax, ax
        mov     bx, 10
.digit:
        mov     cl, [si]
        inc     si
        cmp     cl, ' '
        je      .digit
        sub     cl, '0'
        cmp     cl, 9
        ja      .counted
        mul     bx
        xor     ch, ch
        add     ax, cx
        jmp     .digit
.counted:
        test    ax, ax
        jz      .usage
        mov     [count], ax
        mov     ax, 351Ch
        int     21h
        mov     [old_1ch], bx
        mov     [old_1ch + 2], es
        mov     ax, 251Ch
        mov     dx, tick
        int     21h
        mov     dx, (install - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h
.usage:
        mov     dx, usage
        mov     ah, 9
        int     21h
        mov     ax, 4C02h
        int     21h

usage   db      'ESCAFTER N: an Escape key after N clock ticks', 13, 10, '$'
