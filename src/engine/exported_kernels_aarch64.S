// The exported row kernels for AArch64 Advanced SIMD (AAPCS64).
//
// Every kernel is software-pipelined over two register sets: the loads of the next
// block are issued before the current block is computed and stored. Loads stay inside
// the span the kernel processes (the last block loads nothing ahead); only prefetches,
// which never fault, look further. Only v0-v7 and v16-v31 are used, so no callee-saved
// register (v8-v15, x19-x28) needs saving. Widths arrive in w registers and are
// zero-extended before use.

        .text

// Shared loop shape: x5 counts the blocks left including the one held in set 0.
// LOAD0/LOAD1 fill a set, STORE0/STORE1 compute and store it, PREFETCH looks ahead.
.macro PIPELINE name
        LOAD0
.L\name\()_loop:
        subs    x5, x5, #1
        b.eq    .L\name\()_last0
        PREFETCH
        LOAD1
        STORE0
        subs    x5, x5, #1
        b.eq    .L\name\()_last1
        PREFETCH
        LOAD0
        STORE1
        b       .L\name\()_loop
.L\name\()_last0:
        STORE0
        mov     w0, w6
        ret
.L\name\()_last1:
        STORE1
        mov     w0, w6
        ret
.endm

// ---------------------------------------------------------------------------------
// uint32_t lynLUT8Approx2DEighthPerRow_asm(const uint8_t* src, uint32_t width,
//         const uint8_t* selectors, const uint8_t* tables, uint8_t* dst)
// x0 src, w1 width, x2 selectors, x3 tables, x4 dst.
// Block i of 8 pixels uses T = tables + 64 * selectors[i]; for an input s = 8k + j:
//   dst = T[k] + ((T[32 + k] * j + 4) >> 3)   modulo 256.
// A set: 8 pixels in \px, starts in \b0:\b0+1, slopes in \b0+2:\b0+3. v31 = 7.

.macro LUT2D_LOAD px, t0, t1, t2, t3
        ldr     d\px, [x0], #8
        ldrb    w7, [x2], #1
        add     x8, x3, x7, lsl #6
        ld1     {v\t0\().16b, v\t1\().16b, v\t2\().16b, v\t3\().16b}, [x8]
.endm

.macro LUT2D_STORE px, t0, t1, t2, t3
        ushr    v18.8b, v\px\().8b, #3                          // segment k
        and     v19.8b, v\px\().8b, v31.8b                      // step j
        tbl     v20.8b, {v\t0\().16b, v\t1\().16b}, v18.8b      // start value
        tbl     v21.8b, {v\t2\().16b, v\t3\().16b}, v18.8b      // slope
        smull   v22.8h, v21.8b, v19.8b
        rshrn   v22.8b, v22.8h, #3                              // low byte of (m*j+4)>>3
        add     v22.8b, v22.8b, v20.8b
        str     d22, [x4], #8
.endm

        .p2align 4
        .global lynLUT8Approx2DEighthPerRow_asm
        .type   lynLUT8Approx2DEighthPerRow_asm, %function
lynLUT8Approx2DEighthPerRow_asm:
        mov     w1, w1
        lsr     x5, x1, #3                      // blocks of 8
        cmp     x5, #5
        b.ls    .Llut2d_none
        lsl     x6, x5, #3                      // pixels processed
        movi    v31.8b, #7
.macro LOAD0
        LUT2D_LOAD 16, 0, 1, 2, 3
.endm
.macro LOAD1
        LUT2D_LOAD 17, 4, 5, 6, 7
.endm
.macro STORE0
        LUT2D_STORE 16, 0, 1, 2, 3
.endm
.macro STORE1
        LUT2D_STORE 17, 4, 5, 6, 7
.endm
.macro PREFETCH
        prfm    pldl1keep, [x0, #512]
.endm
        PIPELINE lut2d
.Llut2d_none:
        mov     w0, #0
        ret
        .size   lynLUT8Approx2DEighthPerRow_asm, . - lynLUT8Approx2DEighthPerRow_asm
.purgem LOAD0
.purgem LOAD1
.purgem STORE0
.purgem STORE1
.purgem PREFETCH

// ---------------------------------------------------------------------------------
// uint32_t lynAlphaBlendEighthPerRow_asm(const uint8_t* a, const uint8_t* b,
//         uint32_t width, const uint8_t* alpha, uint8_t* dst)
// uint32_t addConstant_kpa(...): the same routine under a second name.
// x0 a, x1 b, w2 width, x3 alpha, x4 dst.
// Pixel x with alpha = alpha[x / 8]: dst = b + (((a - b) * alpha + 128) >> 8) mod 256.
// The difference and product are taken modulo 65536 in 16-bit lanes; the rounding
// narrow keeps exactly the low byte of the flooring quotient.
// A set of 32 pixels: a in \a0:\a0+1, b in \b0:\b0+1, four alpha bytes in \al.

.macro BLEND_LOAD a0, a1, b0, b1, al
        ld1     {v\a0\().16b, v\a1\().16b}, [x0], #32
        ld1     {v\b0\().16b, v\b1\().16b}, [x1], #32
        ldr     s\al, [x3], #4
.endm

.macro BLEND_STORE a0, a1, b0, b1, al
        uxtl    v\al\().8h, v\al\().8b
        usubl   v24.8h, v\a0\().8b, v\b0\().8b
        usubl2  v25.8h, v\a0\().16b, v\b0\().16b
        usubl   v26.8h, v\a1\().8b, v\b1\().8b
        usubl2  v27.8h, v\a1\().16b, v\b1\().16b
        mul     v24.8h, v24.8h, v\al\().h[0]
        mul     v25.8h, v25.8h, v\al\().h[1]
        mul     v26.8h, v26.8h, v\al\().h[2]
        mul     v27.8h, v27.8h, v\al\().h[3]
        rshrn   v28.8b, v24.8h, #8
        rshrn2  v28.16b, v25.8h, #8
        rshrn   v29.8b, v26.8h, #8
        rshrn2  v29.16b, v27.8h, #8
        add     v28.16b, v28.16b, v\b0\().16b
        add     v29.16b, v29.16b, v\b1\().16b
        st1     {v28.16b, v29.16b}, [x4], #32
.endm

        .p2align 4
        .global lynAlphaBlendEighthPerRow_asm
        .type   lynAlphaBlendEighthPerRow_asm, %function
        .global addConstant_kpa
        .type   addConstant_kpa, %function
lynAlphaBlendEighthPerRow_asm:
addConstant_kpa:
        mov     w2, w2
        lsr     x5, x2, #5                      // blocks of 32
        cmp     x5, #2
        b.ls    .Lblend_none
        lsl     x6, x5, #5                      // pixels processed
.macro LOAD0
        BLEND_LOAD 16, 17, 18, 19, 0
.endm
.macro LOAD1
        BLEND_LOAD 20, 21, 22, 23, 1
.endm
.macro STORE0
        BLEND_STORE 16, 17, 18, 19, 0
.endm
.macro STORE1
        BLEND_STORE 20, 21, 22, 23, 1
.endm
.macro PREFETCH
        prfm    pldl1keep, [x0, #512]
        prfm    pldl1keep, [x1, #512]
        prfm    pldl1keep, [x3, #64]
.endm
        PIPELINE blend
.Lblend_none:
        mov     w0, #0
        ret
        .size   lynAlphaBlendEighthPerRow_asm, . - lynAlphaBlendEighthPerRow_asm
        .size   addConstant_kpa, . - addConstant_kpa
.purgem LOAD0
.purgem LOAD1
.purgem STORE0
.purgem STORE1
.purgem PREFETCH

// ---------------------------------------------------------------------------------
// uint32_t lynChromaBoostEighthPerRow_asm(const uint8_t* src, uint32_t width,
//         const int8_t* gain, uint8_t* dst)
// x0 src, w1 width, x2 gain, x3 dst.
// Pixel x with g = gain[x / 8]: dst = 128 + clamp((g * (v - 128) + 16) >> 5, -128, 127).
// v - 128 is v with its top bit flipped, read as signed; the saturating rounding narrow
// by 5 is the clamp. v31 = 0x80, v30/v29 spread gain bytes 0,1 / 2,3 over 8 lanes each.
// A set of 32 pixels: \p0:\p0+1, four gain bytes in \g.

.macro BOOST_LOAD p0, p1, g
        ld1     {v\p0\().16b, v\p1\().16b}, [x0], #32
        ldr     s\g, [x2], #4
.endm

.macro BOOST_STORE p0, p1, g
        tbl     v20.16b, {v\g\().16b}, v30.16b
        tbl     v21.16b, {v\g\().16b}, v29.16b
        eor     v22.16b, v\p0\().16b, v31.16b
        eor     v23.16b, v\p1\().16b, v31.16b
        smull   v24.8h, v22.8b, v20.8b
        smull2  v25.8h, v22.16b, v20.16b
        smull   v26.8h, v23.8b, v21.8b
        smull2  v27.8h, v23.16b, v21.16b
        sqrshrn  v20.8b, v24.8h, #5
        sqrshrn2 v20.16b, v25.8h, #5
        sqrshrn  v21.8b, v26.8h, #5
        sqrshrn2 v21.16b, v27.8h, #5
        eor     v20.16b, v20.16b, v31.16b
        eor     v21.16b, v21.16b, v31.16b
        st1     {v20.16b, v21.16b}, [x3], #32
.endm

        .p2align 4
        .global lynChromaBoostEighthPerRow_asm
        .type   lynChromaBoostEighthPerRow_asm, %function
lynChromaBoostEighthPerRow_asm:
        mov     w1, w1
        lsr     x5, x1, #5                      // blocks of 32
        cmp     x5, #3
        b.ls    .Lboost_none
        lsl     x6, x5, #5                      // pixels processed
        movi    v31.16b, #0x80
        movi    v30.16b, #1
        mov     v30.d[0], xzr                   // 0 x8, 1 x8
        movi    v28.16b, #2
        add     v29.16b, v30.16b, v28.16b       // 2 x8, 3 x8
.macro LOAD0
        BOOST_LOAD 16, 17, 0
.endm
.macro LOAD1
        BOOST_LOAD 18, 19, 1
.endm
.macro STORE0
        BOOST_STORE 16, 17, 0
.endm
.macro STORE1
        BOOST_STORE 18, 19, 1
.endm
.macro PREFETCH
        prfm    pldl1keep, [x0, #512]
        prfm    pldl1keep, [x2, #64]
.endm
        PIPELINE boost
.Lboost_none:
        mov     w0, #0
        ret
        .size   lynChromaBoostEighthPerRow_asm, . - lynChromaBoostEighthPerRow_asm
.purgem LOAD0
.purgem LOAD1
.purgem STORE0
.purgem STORE1
.purgem PREFETCH

        .section .note.GNU-stack, "", %progbits
