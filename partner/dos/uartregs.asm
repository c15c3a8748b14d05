; UARTREGS.COM [SET]: writes COM1's line control, divisor, modem control and interrupt enable
; registers in hex; with SET it first gives them settings of its own (2400 bit/s, 7 data bits,
; even parity, DTR only), so that a test can see whether a program puts back what it found.
        cpu     8086
        org     100h

COM1    equ     3F8h

        cmp     byte [80h], 0
        je      show
        mov     dx, COM1 + 3
        mov     al, 9Ah                 ; DLAB, 7 data bits, even parity
        out     dx, al
        mov     dx, COM1
        mov     al, 48
        out     dx, al
        inc     dx
        xor     al, al
        out     dx, al
        mov     dx, COM1 + 3
        mov     al, 1Ah
        out     dx, al
        mov     dx, COM1 + 4
        mov     al, 01h
        out     dx, al
        mov     dx, COM1 + 1
        xor     al, al
        out     dx, al
show:
        mov     dx, COM1 + 3
        in      al, dx
        mov     bl, al
        mov     si, t_lcr
        call    field
        mov     dx, COM1 + 3
        mov     al, bl
        or      al, 80h
        out     dx, al
        mov     dx, COM1
        in      al, dx
        mov     bh, al
        inc     dx
        in      al, dx
        mov     ch, al
        mov     dx, COM1 + 3
        mov     al, bl
        out     dx, al
        mov     al, bh
        mov     si, t_dll
        call    field
        mov     al, ch
        mov     si, t_dlm
        call    field
        mov     dx, COM1 + 4
        in      al, dx
        mov     si, t_mcr
        call    field
        mov     dx, COM1 + 1
        in      al, dx
        mov     si, t_ier
        call    field
        mov     dx, crlf
        mov     ah, 9
        int     21h
        mov     ax, 4C00h
        int     21h

; The label at SI, then AL in hex.
field:
        push    ax
        mov     dx, si
        mov     ah, 9
        int     21h
        pop     ax
        push    ax
        mov     cl, 4
        shr     al, cl
        call    digit
        pop     ax
        and     al, 0Fh
digit:
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 7
.put:
        mov     dl, al
        mov     ah, 2
        int     21h
        ret

t_lcr   db      'LCR=$'
t_dll   db      ' DLL=$'
t_dlm   db      ' DLM=$'
t_mcr   db      ' MCR=$'
t_ier   db      ' IER=$'
crlf    db      13, 10, '$'
